#pragma once

#include "platform/base/table_shape.h"
