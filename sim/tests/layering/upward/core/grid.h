#pragma once
// A lower room's header, allowed to every room above it.
