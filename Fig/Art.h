// The program's own art: its icon in 16, 24, 32 and 48 pixels and the nine
// 32 x 32 two-colour tool images.
#pragma once

class wxBitmap;

enum class ETool { Open, Sign, Scan, Lock, Unlock, Normal, ViewX, ViewY, ViewZ };

// The icon at 16, 24, 32 or 48 pixels (48 for any other size).
wxBitmap AppIcon(int size);
wxBitmap ToolBitmap(ETool tool);
