#pragma once
// A lower header, there to be included.
