// Everything of DirectDraw 4 and Direct3D 3 the program uses: include this.
#pragma once

#include "platform/ddraw/d3dtypes.h"
#include "platform/ddraw/ddtypes.h"
#include "platform/ddraw/errors.h"
#include "platform/ddraw/interfaces.h"
