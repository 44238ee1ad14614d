#pragma once

#include "platform/base/handler.h"
