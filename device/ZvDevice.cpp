#include "device/ZvDevice.h"
