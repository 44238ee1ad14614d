#pragma once

#include "platform/pictures/tbitmap.h"
