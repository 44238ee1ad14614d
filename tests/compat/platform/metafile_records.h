#pragma once

#include "platform/pictures/metafile_records.h"
