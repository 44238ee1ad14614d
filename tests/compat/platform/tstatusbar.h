#pragma once

#include "platform/controls/tstatusbar.h"
