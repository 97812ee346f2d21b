#include "app/client/WClient.h"
