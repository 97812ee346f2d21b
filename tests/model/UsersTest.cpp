#include "tests/model/TableFixture.h"
