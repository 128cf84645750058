// Linked with one module's whole library and only what that module uses: a symbol the module
// takes from a module above it is left undefined, and the link fails.
int main() {
    return 0;
}
