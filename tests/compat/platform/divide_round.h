#pragma once

#include "platform/base/divide_round.h"
