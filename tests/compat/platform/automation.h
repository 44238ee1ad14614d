#pragma once

#include "platform/automation/automation.h"
