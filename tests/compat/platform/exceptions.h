#pragma once

#include "platform/base/exceptions.h"
