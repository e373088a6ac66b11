#include "core/storage/LzhCodec.h"
