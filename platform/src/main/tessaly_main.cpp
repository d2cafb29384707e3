// Placeholder start-up until the platform's start-up lands.
int main() { return 0; }
