#pragma once

#include "platform/json/JSONMapped.h"

// Common base of every record and envelope of the service; it adds nothing to the mapper's model.
class APIModel : public platform::JSONModel {};
