#pragma once

#include "platform/pictures/metafile.h"
