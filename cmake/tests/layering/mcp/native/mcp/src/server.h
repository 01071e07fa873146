#pragma once
// The server's header, above everything.
