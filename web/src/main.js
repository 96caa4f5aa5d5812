document.getElementById("app").textContent = "Ravo";
