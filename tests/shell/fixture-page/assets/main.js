const heading = document.createElement('h1');
heading.textContent = 'Fixture page';
document.getElementById('root').appendChild(heading);
