// Declared as the platform grows.
#pragma once
#include "platform/types.h"
