// The installer: Fence's row gets the hedge.
void InstallObjectClasses()
{
    ClassTable::Install("Object", nullptr);
    ClassTable::Install("Fence", CreateInstance<Hedge>);
    ClassTable::Install("Hedge", CreateInstance<Hedge>);
    ClassTable::Install("Deck", CreateInstance<Deck>);
    ClassTable::Install("Patio", CreateInstance<Patio>);
}
