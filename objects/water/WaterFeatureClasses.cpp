/*
 * Ties each water feature's class name to its factory and class initialiser in the class table,
 * and gives two of the features a maker for test rows as well.
 */
#include "objects/water/WaterFeatureClasses.h"

#include "app/document/TestRowFactories.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "objects/water/Fountain.h"
#include "objects/water/JumpingJet.h"
#include "objects/water/SprinklerHead.h"
#include "objects/water/SprinklerLine.h"
#include "objects/water/Waterfall.h"

void InstallWaterFeatureClasses()
{
    ClassTable::Install("Fountain", CreateInstance<Fountain>, Fountain::InitClass);
    ClassTable::Install("Waterfall", CreateInstance<Waterfall>, Waterfall::InitClass);
    ClassTable::Install("JumpingJet", CreateInstance<JumpingJet>, JumpingJet::InitClass);
    ClassTable::Install("SprinklerHead", CreateInstance<SprinklerHead>, SprinklerHead::InitClass);
    ClassTable::Install("SprinklerLine", CreateInstance<SprinklerLine>, SprinklerLine::InitClass);
    // Keyed by the same strings as the classes above; the jets and sprinklers get no maker here.
    TestRowFactories::Register("Fountain", Fountain::MakeForTestRow);
    TestRowFactories::Register("Waterfall", Waterfall::MakeForTestRow);
}
