#include "core/storage/PluginHost.h"
