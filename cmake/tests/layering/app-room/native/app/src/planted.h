#pragma once
// A file in no room of the application.
