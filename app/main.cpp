// Placeholder entry; the terminal platform replaces it.
int main() { return 0; }
