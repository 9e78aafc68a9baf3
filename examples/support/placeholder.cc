// Keeps the support library non-empty until the tools share code.
