export * from "./models";
export * from "./records";
export * from "./storage";
