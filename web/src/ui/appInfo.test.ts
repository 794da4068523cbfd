import cmakeLists from "../../../CMakeLists.txt?raw";
import packageJson from "../../package.json?raw";
import { projectVersion } from "../../scripts/projectVersion";
import { appVersion } from "./appInfo";

describe("the version", () => {
  it("is the project's version wherever the page carries it", () => {
    const version = projectVersion(cmakeLists);
    expect(version).toMatch(/^\d+\.\d+\.\d+$/);
    expect(appVersion).toBe(version);
    expect((JSON.parse(packageJson) as { version: unknown }).version).toBe(version);
  });

  it("is read from the project line only", () => {
    const lines = "cmake_minimum_required(VERSION 3.25)\nproject(quorvella VERSION 2.10.3 LANGUAGES C CXX)\n";
    expect(projectVersion(lines)).toBe("2.10.3");
    expect(() => projectVersion("cmake_minimum_required(VERSION 3.25)\n")).toThrow();
  });
});
