#pragma once

#include "platform/pictures/icon.h"
#include "platform/pictures/picture_files.h"
#include "platform/pictures/picture_formats.h"
