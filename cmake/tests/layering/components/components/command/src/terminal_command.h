#pragma once
// A higher unit's header.
