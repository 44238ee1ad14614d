#pragma once

#include "platform/base/numtext.h"
