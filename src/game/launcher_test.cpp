#include "game/launcher.h"

#include <gtest/gtest.h>

namespace {

struct launcherCase {
    const char* cmdlines;
    const char* kind;
};

class launcherOfTest : public testing::TestWithParam<launcherCase> {};

TEST_P(launcherOfTest, givesTheFirstRowThatHolds) {
    EXPECT_EQ(launcherOf(GetParam().cmdlines), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    rows, launcherOfTest,
    testing::Values(
        // Cheat keywords first, in table order: "vape" comes before "vapev4", "meteor" before "sigma".
        launcherCase{"javaw.exe -cp VapeV4.jar net.minecraft.client.main.Main", "HİLE CLIENT (vape)"},
        launcherCase{"java -jar sigma.jar meteor-client.jar", "HİLE CLIENT (meteor)"},
        launcherCase{"java -cp liquidbounce.jar --version lunar client", "HİLE CLIENT (liquidbounce)"},
        launcherCase{"java -Dname=XRay Client", "HİLE CLIENT (xray )"},
        launcherCase{"java -jar CHEAT ENGİNE.jar", "HİLE CLIENT (cheat engine)"},
        // Allowed clients before mod loaders.
        launcherCase{"javaw -cp lunar client\\fabric-loader-0.14.jar", "Lunar Client (izinli)"},
        launcherCase{"javaw -Djava.library.path=C:\\Users\\a\\.lunarclient\\natives", "Lunar Client (izinli)"},
        launcherCase{"javaw -cp LunarClient.jar", "Lunar Client (izinli)"},
        launcherCase{"javaw -cp Badlion.jar --fml.forgeVersion", "Badlion Client (izinli)"},
        launcherCase{"javaw -jar Feather\\launcher.jar optifine", "Feather Client (izinli)"},
        launcherCase{"javaw net.labymod.Main net.minecraft", "LabyMod (izinli)"},
        // Mod loaders, then OptiFine, then the plain game.
        launcherCase{"javaw net.fabricmc.loader.impl.launch.knot.KnotClient forge", "Fabric (modlu)"},
        launcherCase{"javaw -cp fabric-loader.jar", "Fabric (modlu)"},
        launcherCase{"javaw cpw.mods.bootstraplauncher.BootstrapLauncher --fml.forgeVersion 47.2.0", "Forge (modlu)"},
        launcherCase{"javaw -cp FMLLoader.jar quilt", "Forge (modlu)"},
        launcherCase{"javaw org.quiltmc.loader.impl.launch.knot.KnotClient", "Quilt (modlu)"},
        launcherCase{"javaw -cp OptiFine_1.8.9.jar net.minecraft.launchwrapper.Launch", "OptiFine"},
        launcherCase{"javaw net.minecraft.client.main.Main --version 1.20.1", "Vanilla"},
        launcherCase{"javaw -jar C:\\Games\\Minecraft\\game.jar", "Vanilla"},
        // Another Java program.
        launcherCase{"\"C:\\jdk\\bin\\java.exe\" -jar jenkins.war --httpPort=8080",
                     "Bilinmiyor (java açık ama Minecraft değil olabilir)"},
        launcherCase{"", "Bilinmiyor (java açık ama Minecraft değil olabilir)"}));

}  // namespace
