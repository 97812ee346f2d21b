#include "app/WClient.h"
