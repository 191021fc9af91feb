#pragma once

// The rules both exports and the page store apply, by concern.
#include "fileownership.h"
#include "localaddresses.h"
#include "pagenames.h"
#include "pagetext.h"
