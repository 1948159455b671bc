#pragma once
// Not-a-number setters in the three precisions of the kernel. Failed computations return the
// value these routines write; its bit pattern is fixed (a quiet NaN with the sign bit set), so
// that files and regression output show one and the same NaN everywhere.

namespace utilities {

// x becomes the 4-byte quiet NaN FFC00000 (hex).
void setToNaNSingle(float& x);

// x becomes the 8-byte quiet NaN FFF8000000000000 (hex).
void setToNaNDouble(double& x);

// x becomes the 16-byte quiet NaN: sign 1, all exponent bits 1, first fraction bit 1, every other
// bit 0 (highest 32 bits FFFF8000 hex).
void setToNaNQuad(__float128& x);

} // namespace utilities
