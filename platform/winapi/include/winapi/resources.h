// Binary resources (.res): FindResourceW, LoadResource, LockResource, SizeofResource.
#pragma once

#include "winapi/types.h"
