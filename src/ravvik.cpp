// The game executable. The entry point and window come with the program spine.
int main() { return 0; }
