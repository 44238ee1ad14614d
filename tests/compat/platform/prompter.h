#pragma once

#include "platform/base/prompter.h"
#include "support/scripted_prompter.h"
