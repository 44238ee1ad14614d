#pragma once

#include "platform/base/font.h"
