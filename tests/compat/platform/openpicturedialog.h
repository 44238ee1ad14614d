#pragma once

#include "platform/controls/openpicturedialog.h"
