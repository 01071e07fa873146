#pragma once
// One of two headers sharing a name, which a bare include cannot tell apart.
