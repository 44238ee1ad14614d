#pragma once

#include "platform/pictures/jpeg.h"
