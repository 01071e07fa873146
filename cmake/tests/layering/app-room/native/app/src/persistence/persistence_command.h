#pragma once
// A higher room's header.
