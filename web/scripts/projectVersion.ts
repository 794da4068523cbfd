/** The version in the project() line of the top CMakeLists.txt: the one version that the host and the page carry. */
export function projectVersion(cmakeLists: string): string {
  const match = /^project\(\s*quorvella\s+VERSION\s+(\d+\.\d+\.\d+)[\s)]/m.exec(cmakeLists);
  if (!match) throw new Error("CMakeLists.txt: no project(quorvella VERSION x.y.z) line");
  return match[1];
}
