#pragma once
// A room the layer table does not list.
