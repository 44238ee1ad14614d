#pragma once

#include "platform/controls/tstringgrid.h"
