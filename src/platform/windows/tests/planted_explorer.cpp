// Stands for an explorer.exe someone put where the file manager must not be taken from;
// it does nothing but end.
int main() {
  return 0;
}
